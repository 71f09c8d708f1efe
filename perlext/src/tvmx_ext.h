#pragma once
// The work behind the Perl functions of TVMXext, free of the Perl API so the
// glue stays thin: each call reports success or the exact text the Perl
// function dies with.
#include <string>

namespace tvmx_ext {

struct Outcome {
    bool ok = false;
    std::string text;   // the result on success, else the message to die with
};

enum class Direction { Utf8ToLocal, LocalToUtf8 };

// Converts a whole text, zero bytes included, between UTF-8 and the locale's
// code page. On failure the text is "Error: <status name> Location: <byte
// offset>".
Outcome convert_text(Direction direction, const std::string& text);

// The name of a conversion status, as the error texts give it.
const char* conversion_status_name(int status);

// Wraps a password bound to the login name with the platform's reversible
// encoding (an obfuscation for stored scripts' settings, not encryption). A
// password holding a zero byte fails.
Outcome wrap_password(const std::string& password);
// Undoes wrap_password for the same login name; any other wrapped text fails.
Outcome unwrap_password(const std::string& wrapped);

// The login name the passwords are bound to: the account of the process's
// effective user, never a name from the environment; "" when it has none
// (and then wrapping and unwrapping fail).
std::string login_name();

// Creates a directory as the calling user with the mode 0777 reduced by the
// umask and without permissions for others. 0 on success, else a non-zero
// status (1001 when the path exists, holds a zero byte, or the credentials
// cannot be read).
int make_directory(const std::string& path);

}  // namespace tvmx_ext
