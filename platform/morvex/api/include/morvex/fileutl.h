#pragma once
// Pathnames. Both "\" and "/" separate components; a drive letter ("C:\")
// or a leading separator makes a pathname absolute; "\\host\share" (or
// "//host/share") is a UNC pathname.
#include <sys/stat.h>

#include <cstddef>

extern "C" {

// stat(2): 0, or the platform status for errno, which is left as stat left it.
int fileutl_stat(const char* path, struct stat* st);
int fileutl_exists(const char* path);

// The absolute, lexically normalised pathname (relative to the current
// folder) into buffer; the object pathname also resolves symbolic links of
// what exists. 0, or TBS_ST_ERROR when it does not fit (buffer "").
int fileutl_abspn(const char* path, char* buffer, int size);
int fileutl_absobjpn(const char* path, char* buffer, int size);

int fileutl_is_unc_pn(const char* path);
int fileutl_is_abspn(const char* path);

// Splits at the last separator (trailing separators first removed; the root
// keeps its separator): "\\h\s\d\config.pl" -> "\\h\s\d" and "config.pl",
// "a.pl" -> "" and "a.pl". 0, or TBS_ST_ERROR for NULL or a part that does
// not fit its buffer (both then "").
int fileutl_strip_leaf(const char* path, std::size_t dir_size, char* dir, std::size_t leaf_size, char* leaf);

}
