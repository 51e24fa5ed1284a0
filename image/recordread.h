#pragma once
// How the read of a sector went when the disk was dumped, as its record
// tells: the status byte the dumping tool recorded, the deleted-data mark and
// the data size beside the size code. The one rule for every program that
// asks whether a record's data can be trusted.

#include <cstdint>

#include "image/d88layout.h"

namespace d88 {

// Status 0x10: the sector carries a deleted-data mark. It says nothing
// failed: the sector was read in full.
constexpr std::int32_t DeletedMarkStatus = 0x10;

// Whether a status byte says the read failed (an ID or data CRC error, a
// missing address or data mark, ...): any status but 0, a read with nothing
// to say, and DeletedMarkStatus.
constexpr bool readFailed(std::int32_t status) {
    return status != 0 && status != DeletedMarkStatus;
}

// Whether the record's sector carries a deleted-data mark, as its mark byte
// or its status says.
constexpr bool isDeletedMark(const SectorRecordInfo& record) {
    return record.deletedMark != 0 || record.status == DeletedMarkStatus;
}

// The largest size code whose sector size 128 << N a data size field can
// hold; the sizes of the codes above it can only mismatch.
constexpr std::int32_t LargestSizeCode = 8;
static_assert((SectorSizeUnit << (LargestSizeCode + 1)) > 0xFFFF, "no data size holds N 9");

// Whether a data size is the sector size that size code `n` says.
constexpr bool dataSizeFitsSizeCode(std::int32_t dataSize, std::int32_t n) {
    return n >= 0 && n <= LargestSizeCode && dataSize == (SectorSizeUnit << n);
}

// Whether the record's data is what a failed read left: its status says so,
// or its data size is not the size its size code says.
constexpr bool recordReadFailed(const SectorRecordInfo& record) {
    return readFailed(record.status) || !dataSizeFitsSizeCode(record.dataSize, record.n);
}

}  // namespace d88
