#pragma once
// Where a JSON document goes as it is written (jsonwriter.h): piece by
// piece, in order.

#include <cstddef>
#include <functional>

namespace d88info {

using JsonSink = std::function<void(const char* bytes, std::size_t size)>;

}  // namespace d88info
