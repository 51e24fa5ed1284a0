/*
 * Holds the storage that label reads and file extractions share.
 */
#include "tolvcut/programstate.h"

d88::D88Image image;
std::uint8_t transferBuffer[TransferBufferSize];
