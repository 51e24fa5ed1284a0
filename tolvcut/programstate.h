#pragma once
// The program's two pieces of static state, alive for the whole run: the one
// image reader (its destruction at exit closes the image file) and the buffer
// that receives every sector the program reads.

#include <cstdint>

#include "image/d88image.h"

constexpr std::int32_t TransferBufferSize = 0x50000;

extern d88::D88Image image;
extern std::uint8_t transferBuffer[TransferBufferSize];
