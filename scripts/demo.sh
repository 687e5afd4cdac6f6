#!/usr/bin/env bash
echo "demo: the plug-in's download is not built yet"
