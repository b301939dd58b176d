// Opening and reading documents so that a read can never block: a name that turns out to be a
// FIFO, a socket or a device (also one swapped in after an earlier test) is refused by what the
// opened descriptor is, not by what the name was.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tevra {

// The error given for a name that is not a regular file (a directory gives EISDIR).
inline constexpr int kNotRegularFile = ENODEV;

// Opens `path` read-only without blocking and checks by descriptor that it is a regular file;
// the descriptor then reads as usual. Returns -1 with errno set otherwise (EISDIR for a
// directory, kNotRegularFile for any other kind). `size` gets the file's size when given.
int OpenRegularFile(const std::string& path, int64_t* size = nullptr);

// Reads at most `max_bytes` of the regular file `path` into `data`. False with `error` set to
// the system's message otherwise ("Not a regular file" for a FIFO, a socket or a device).
bool ReadRegularFile(const std::string& path, std::string* data, std::string* error = nullptr,
                     size_t max_bytes = SIZE_MAX);

// The system's message for an error code, with kNotRegularFile as "Not a regular file".
std::string FileErrorText(int code);

}  // namespace tevra
