// The resources the windows are built from, read back from the module as the system sees them.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/ui/window/Module.h"
#include "resources/ResourceIds.h"

using namespace corvane;

namespace {

struct Resource
{
    const BYTE* data = nullptr;
    DWORD size = 0;
};

Resource FindModuleResource(WORD id, LPCWSTR type)
{
    HINSTANCE module = Window::GetModule().instance;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found)
        return Resource();
    return Resource{static_cast<const BYTE*>(LockResource(LoadResource(module, found))),
                    SizeofResource(module, found)};
}

// Reads an extended dialog template field by field.
class TemplateReader
{
public:
    explicit TemplateReader(const BYTE* data) : start(data), at(data) {}

    template <typename T>
    T Read()
    {
        T value;
        memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }

    // A name or ordinal field, as text ("#128" for an ordinal, "" for none).
    std::wstring ReadNameOrOrdinal()
    {
        const WORD first = Read<WORD>();
        if (first == 0)
            return std::wstring();
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(Read<WORD>());
        at -= sizeof(WORD);
        return ReadString();
    }

    std::wstring ReadString()
    {
        std::wstring text;
        for (WORD c = Read<WORD>(); c != 0; c = Read<WORD>())
            text.push_back(static_cast<wchar_t>(c));
        return text;
    }

    void AlignToDword() { at = start + ((at - start + 3) & ~3); }

private:
    const BYTE* start;
    const BYTE* at;
};

struct Item
{
    DWORD exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    std::wstring windowClass, text;
};

struct Template
{
    DWORD exStyle, style;
    short x, y, cx, cy;
    std::wstring menu, windowClass, caption, face;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::vector<Item> items;
};

Template ReadTemplate(WORD id)
{
    const Resource resource = FindModuleResource(id, RT_DIALOG);
    EXPECT_NE(nullptr, resource.data);
    TemplateReader reader(resource.data);
    EXPECT_EQ(1, reader.Read<WORD>());
    EXPECT_EQ(0xFFFF, reader.Read<WORD>());
    Template t;
    reader.Read<DWORD>();
    t.exStyle = reader.Read<DWORD>();
    t.style = reader.Read<DWORD>();
    const WORD count = reader.Read<WORD>();
    t.x = reader.Read<short>();
    t.y = reader.Read<short>();
    t.cx = reader.Read<short>();
    t.cy = reader.Read<short>();
    t.menu = reader.ReadNameOrOrdinal();
    t.windowClass = reader.ReadNameOrOrdinal();
    t.caption = reader.ReadString();
    t.pointSize = reader.Read<WORD>();
    t.weight = reader.Read<WORD>();
    t.italic = reader.Read<BYTE>();
    t.charset = reader.Read<BYTE>();
    t.face = reader.ReadString();
    for (WORD i = 0; i < count; ++i) {
        reader.AlignToDword();
        Item item;
        reader.Read<DWORD>();
        item.exStyle = reader.Read<DWORD>();
        item.style = reader.Read<DWORD>();
        item.x = reader.Read<short>();
        item.y = reader.Read<short>();
        item.cx = reader.Read<short>();
        item.cy = reader.Read<short>();
        item.id = reader.Read<DWORD>();
        item.windowClass = reader.ReadNameOrOrdinal();
        item.text = reader.ReadNameOrOrdinal();
        reader.Read<WORD>();
        t.items.push_back(item);
    }
    return t;
}

void ExpectCommonFrame(const Template& t)
{
    EXPECT_EQ(0x80CA0AC8u, t.style);
    EXPECT_EQ(DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_SETFOREGROUND |
                    DS_MODALFRAME | DS_SHELLFONT),
              t.style);
    EXPECT_EQ(0u, t.exStyle);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(0, t.y);
    EXPECT_EQ(331, t.cx);
    EXPECT_EQ(215, t.cy);
    EXPECT_EQ(L"", t.menu);
    EXPECT_EQ(L"", t.windowClass);
    EXPECT_EQ(L"Pellucor Installation", t.caption);
    EXPECT_EQ(8, t.pointSize);
    EXPECT_EQ(400, t.weight);
    EXPECT_EQ(0, t.italic);
    EXPECT_EQ(DEFAULT_CHARSET, t.charset);
    EXPECT_EQ(L"MS Shell Dlg", t.face);
}

void ExpectItem(const Item& item, DWORD id, const std::wstring& windowClass, const std::wstring& text,
                DWORD style, short x, short y, short cx, short cy)
{
    EXPECT_EQ(id, item.id);
    // The resource compiler upper-cases class names; window classes match regardless of case.
    EXPECT_EQ(0, _wcsicmp(windowClass.c_str(), item.windowClass.c_str())) << item.windowClass;
    EXPECT_EQ(text, item.text);
    EXPECT_EQ(style, item.style);
    EXPECT_EQ(0u, item.exStyle);
    EXPECT_EQ(x, item.x);
    EXPECT_EQ(y, item.y);
    EXPECT_EQ(cx, item.cx);
    EXPECT_EQ(cy, item.cy);
}

TEST(Resources, ProgressTemplate)
{
    const Template t = ReadTemplate(IDD_PROGRESS);
    ExpectCommonFrame(t);
    ASSERT_EQ(1u, t.items.size());
    ExpectItem(t.items[0], 138, L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE, 9, 113, 170, 16);
}

TEST(Resources, ErrorTemplate)
{
    const Template t = ReadTemplate(IDD_ERROR);
    ExpectCommonFrame(t);
    ASSERT_EQ(2u, t.items.size());
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // 0x0080 is the predefined button class.
    ExpectItem(t.items[0], 1001, L"#128", L"Cancel", button, 270, 190, 52, 16);
    ExpectItem(t.items[1], 1002, L"#128", L"Try Again", button, 210, 190, 52, 16);
}

TEST(Resources, BannerBitmap)
{
    const Resource resource = FindModuleResource(IDB_BANNER, RT_BITMAP);
    ASSERT_NE(nullptr, resource.data);
    BITMAPINFOHEADER header;
    memcpy(&header, resource.data, sizeof header);
    EXPECT_EQ(497, header.biWidth);
    EXPECT_EQ(58, header.biHeight);
    EXPECT_EQ(8, header.biBitCount);
    EXPECT_EQ(DWORD(BI_RGB), header.biCompression);

    HBITMAP loaded = LoadBitmapW(Window::GetModule().instance, MAKEINTRESOURCEW(IDB_BANNER));
    ASSERT_NE(nullptr, loaded);
    BITMAP info;
    ASSERT_TRUE(GetObjectW(loaded, sizeof info, &info));
    EXPECT_EQ(497, info.bmWidth);
    EXPECT_EQ(58, info.bmHeight);
    DeleteObject(loaded);
}

TEST(Resources, ManifestAsksForTheCallersLevel)
{
    const Resource resource = FindModuleResource(2, RT_MANIFEST);
    ASSERT_NE(nullptr, resource.data);
    const std::string manifest(reinterpret_cast<const char*>(resource.data), resource.size);
    EXPECT_NE(std::string::npos, manifest.find("requestedExecutionLevel level=\"asInvoker\""));
}

} // namespace
