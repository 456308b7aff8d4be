# Where Debian's packages put what runs the cross-built programs on this
# machine: qemu-user-static's aarch64 emulator, and wine64's Wine and its
# server. The toolchain files and the package checks read them here.
set(FIFTEEN_QEMU_AARCH64 /usr/bin/qemu-aarch64-static)
set(FIFTEEN_WINE /usr/lib/wine/wine64)
set(FIFTEEN_WINESERVER /usr/lib/wine/wineserver)
