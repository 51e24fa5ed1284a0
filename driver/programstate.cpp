/*
 * Defines the program-wide disk image, which main opens, and a transfer buffer.
 */
#include "driver/programstate.h"

D88Image image;
std::uint8_t transferBuffer[TransferBufferSize];
