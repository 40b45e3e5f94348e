// Numbers of the PE/COFF file format that the loader checks or walks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::pe {

// DOS header: "MZ", and the field that gives the offset of the PE signature.
inline constexpr uint16_t kDosMagic = 0x5A4D;
inline constexpr size_t kDosHeaderSize = 64;
inline constexpr size_t kNewHeaderOffsetField = 0x3C;

inline constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
inline constexpr size_t kPeSignatureSize = 4;

inline constexpr size_t kCoffHeaderSize = 20;
inline constexpr uint16_t kMachineI386 = 0x14C;
// The 64-bit machines a Windows DLL is built for: x64, ARM64 and Itanium.
inline constexpr uint16_t kMachinesOf64Bits[] = {0x8664, 0xAA64, 0x200};
inline constexpr uint16_t kFileRelocsStripped = 0x0001;
inline constexpr uint16_t kFileDll = 0x2000;

inline constexpr uint16_t kPe32Magic = 0x10B;
inline constexpr uint16_t kPe32PlusMagic = 0x20B;
// The PE32 optional header up to its data directories.
inline constexpr size_t kOptionalHeaderFixedSize = 96;
inline constexpr size_t kDataDirectorySize = 8;
inline constexpr uint32_t kMaxDataDirectories = 16;

inline constexpr size_t kSectionHeaderSize = 40;
inline constexpr size_t kSectionNameSize = 8;
// Section characteristics: how the loader protects the section's pages.
inline constexpr uint32_t kSectionExecute = 0x20000000;
inline constexpr uint32_t kSectionRead = 0x40000000;
inline constexpr uint32_t kSectionWrite = 0x80000000;

// Data directory indices.
inline constexpr size_t kExportDirectory = 0;
inline constexpr size_t kImportDirectory = 1;
inline constexpr size_t kResourceDirectory = 2;
// The certificate table is the one directory that holds a file offset
// rather than an address in the image.
inline constexpr size_t kCertificateDirectory = 4;
inline constexpr size_t kRelocationDirectory = 5;
inline constexpr size_t kTlsDirectory = 9;

// Base relocation entries: 4-bit type, 12-bit offset into the block's page.
inline constexpr uint16_t kRelocationAbsolute = 0;
inline constexpr uint16_t kRelocationHighLow = 3;
inline constexpr size_t kRelocationBlockHeaderSize = 8;

// Resource types of the Win32 resource tree.
inline constexpr uint32_t kResourceTypeBitmap = 2;
inline constexpr uint32_t kResourceTypeVersion = 16;

}  // namespace host::pe
