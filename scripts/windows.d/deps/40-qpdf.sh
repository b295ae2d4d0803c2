#!/usr/bin/env bash
# needs: libjpeg-turbo
# source: qpdf 11.3.0
# QPDF from Debian's source package, static, with its native crypto (no OpenSSL or GnuTLS for
# MinGW in Debian). Only the library and the programs it installs are built, not its tests.
set -euo pipefail
source "$ROOT/scripts/windows.d/common.sh"
win_fetch_source
# QPDF's configure checks link with "-lAdvapi32"; MinGW's file is libadvapi32.a and this file
# system tells letter case apart, so every check would fail. A case alias on -L mends that
# without touching QPDF's source.
mkdir -p alias
ln -sf "/usr/$MINGW/lib/libadvapi32.a" alias/libAdvapi32.a
cmake -S "$WIN_SOURCE_DIR" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DWIN_PREFIX="$WIN_PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
  -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON -DBUILD_DOC=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-static -static-libgcc -static-libstdc++ -L$PWD/alias" >/dev/null
cmake --build build -j "$WIN_JOBS" --target libqpdf qpdf fix-qdf zlib-flate extra_dlls >/dev/null
cmake --install build >/dev/null
