#pragma once
// File-system calls in the Win32 shape: attributes, the current folder and
// folder listings. Paths are Linux paths; a listing pattern may use '/' or
// '\' before its last part.
#include "win/types.h"

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;     // names starting with '.'
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;     // a file with no other attribute
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;  // a symbolic link (its target's kind is reported)

// The attributes of a path (symbolic links followed); INVALID_FILE_ATTRIBUTES
// with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND / ERROR_ACCESS_DENIED.
// READONLY: this process may not write it.
DWORD GetFileAttributesW(LPCWSTR path);
DWORD GetFileAttributesA(LPCSTR path);

// The current folder without a trailing '/'. Returns the length without the
// NUL when it fits in `size` characters, else the size needed with the NUL.
// 0 on failure.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// FALSE with ERROR_PATH_NOT_FOUND / ERROR_ACCESS_DENIED / ERROR_DIRECTORY (not a folder).
BOOL SetCurrentDirectoryW(LPCWSTR path);
BOOL SetCurrentDirectoryA(LPCSTR path);

BOOL DeleteFileW(LPCWSTR path);   // FALSE with ERROR_FILE_NOT_FOUND / ERROR_ACCESS_DENIED
BOOL DeleteFileA(LPCSTR path);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];   // always empty
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Lists the entries of "<folder>/<pattern>" ("*", "*.txt", "name?"; matched
// case-sensitively, '*' and '?' only), "." and ".." included first as Windows
// gives them. The handle is closed with FindClose. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the
// folder cannot be read. Names longer than MAX_PATH-1 are skipped.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

constexpr LONG ERROR_NO_MORE_FILES = 18;
constexpr LONG ERROR_DIRECTORY = 267;

// Network start-up has nothing to do here; kept so that callers keep their shape.
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};
using LPWSADATA = WSADATA*;
constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }
// Always 0 (success); fills `data` with the version asked for.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
