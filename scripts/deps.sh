#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libtbb-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
    libvulkan-dev glslang-tools mesa-vulkan-drivers
    qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-quick3d-dev qt6-shadertools-dev
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtcore
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
    qml6-module-quick3d qml6-module-quick3d-helpers qml6-module-qt-labs-settings qml6-module-qttest
    qml6-module-qt-labs-folderlistmodel
    libgl-dev libxkbcommon-dev xvfb xauth
    qpdf poppler-utils
    # default and access ACLs set and read by the file tests
    acl
    # a FAT image mounted through FUSE: a file system that keeps no owners or modes, for the file tests
    dosfstools fusefat
    g++-mingw-w64-x86-64 wine64
    # the fuzz targets: clang with its libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
    # driving and photographing the window by hand under Xvfb
    xdotool imagemagick
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
