/* Identifiers of the plug-in's resources, shared by the resource script and the code. */
#pragma once

#define IDD_PROGRESS 101
#define IDB_BANNER 102
#define IDD_ERROR 135
#define IDD_DOWNLOAD 103
#define IDC_PROGRESS_BAR 138
#define IDC_CANCEL 1001
#define IDC_TRY_AGAIN 1002
#define IDC_DOWNLOAD_TEXT 1003

#define IDS_PRODUCT_NAME 134
#define IDS_CONNECTION_ERROR 135
#define IDS_DOWNLOADING 136
#define IDS_DOWNLOAD_CAPTION 140
#define IDS_CANCEL 141
