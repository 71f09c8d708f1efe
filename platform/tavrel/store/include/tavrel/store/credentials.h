#pragma once
// Password hashes, random tokens and the per-user login-ticket file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrel {

// A salted hash in the system crypt library's format (yescrypt). Throws StoreError
// when the library cannot make one.
std::string hash_password(const std::string& password);
// True when `password` matches `stored_hash`; false for any malformed hash.
// Both throw StoreError when the crypt library cannot be loaded.
bool verify_password(const std::string& password, const std::string& stored_hash);

// Lower-case hex SHA-256 of `data`. Tickets are stored only as this hash: the
// token is random and long, so a fast hash is enough and keeps the check fast.
std::string sha256_hex(const std::string& data);
// `bytes` random bytes from the kernel, as lower-case hex. Throws StoreError on failure.
std::string random_hex(std::size_t bytes);

// What `tv login` leaves for the user: which database, which login, the token.
struct TicketFile {
    std::string database;
    std::string login;
    std::string token;
};

// <host>/tavrel/tickets/<uid>.ticket for the calling user.
std::filesystem::path ticket_file_path();
// Writes the file with mode 0600 (replacing an older one atomically). Throws StoreError.
void write_ticket_file(const TicketFile& ticket);
// Reads the calling user's ticket file. Throws StoreError when it is missing, not a
// regular file, not owned by the caller, readable by others, or malformed.
TicketFile read_ticket_file();
// Removes the calling user's ticket file; no error when there is none.
void remove_ticket_file();

}  // namespace tavrel
