#pragma once
// Resource modules, interface language, help and platform parameters.
#include <cstddef>

#include "win/types.h"

extern "C" {

// The localized resource module of `program` (a module handle; NULL = the
// running program) for the interface language: a shared library named
// "<program file name>_<language>.so" beside it, or in <its folder>/<language>/
// or <its folder>/../lib. NULL when there is none. The second argument is
// accepted and ignored.
HMODULE nt_load_resource_dll(HMODULE program, int reserved);

// The interface language as a language id: MORVEX_UI_LANGUAGE (a number), else
// from LC_ALL/LC_MESSAGES/LANG ("ja" 0x0411, "de" 0x0407, "fr" 0x040C, ...),
// else 0x0409 (English). The primary language is the low 10 bits.
WORD nt_get_ui_language(void);

// A platform parameter's text (the parameters are kept in the host's
// registry; "mx setparam" sets them). 0 and the text in buffer (NUL-terminated
// within size) on success; TBS_ST_NOT_FOUND when the parameter is not set;
// TBS_ST_ERROR when it does not fit (the buffer then holds "").
int ntregy_get_param(int number, std::size_t size, char* buffer, int reserved);

enum { NTREGY_PARAM_DEFAULT_VIEWS = 20 };

}
