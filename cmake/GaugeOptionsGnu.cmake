# The module options for the GNU-style driver: i686-w64-mingw32-g++, linked
# with lld.

set(GAUGE_COMPILE_OPTIONS
    -O2 -march=i686 -mfpmath=387 -mno-sse
    -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1
    -malign-data=abi
    -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-ident -fno-stack-protector
    -Wall -Wextra -Werror
    # Records name only their non-zero fields; the rest are zero by design.
    -Wno-missing-field-initializers)
set(GAUGE_SIZE_OPTIONS -Os)

# The linker is lld, called directly (nothing of the compiler driver's
# start-up files or libraries goes in). Unlike the binutils linker it can fold
# the export directory and the constants into the code section, which leaves
# four sections (code, records, resources, base relocations) and keeps the
# image within a page of its resources. Version 16 numbers the exports from
# ordinal 1, as Windows' own linker does; 14 leaves an empty slot 0.
find_program(GAUGE_LLD NAMES ld.lld-16 REQUIRED)
set(CMAKE_CXX_CREATE_SHARED_MODULE
    "${GAUGE_LLD} -m i386pe --shared <LINK_FLAGS> <OBJECTS> -o <TARGET>")
set(GAUGE_LINK_OPTIONS
    --strip-all
    --entry=_LibraryEntry@12
    --no-insert-timestamp
    # Windows 95 and NT 4.0 onwards load a DLL that asks for 4.0; the
    # linker's default of 6.0 is refused by everything before Vista.
    --major-os-version=4 --minor-os-version=0
    --major-subsystem-version=4 --minor-subsystem-version=0
    ${GAUGE_FRAMEWORK_DIR}/exports.def
    --Xlink=-merge:.edata=.rdata
    --Xlink=-merge:.rdata=.text)
