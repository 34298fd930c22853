// The SHA-256 digest of a file's bytes: what tells a file whose content another program changed
// from one that only got a new link, mode or attribute.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using ContentDigest = std::array<uint8_t, 32>;

// The digest of size bytes at data; false when none could be made.
bool DigestOf(const void* data, std::size_t size, ContentDigest& digest);

// The digest of everything left to read from the descriptor fd, read from where it stands; false
// when a read fails or no digest could be made.
bool DigestOfFd(int fd, ContentDigest& digest);
