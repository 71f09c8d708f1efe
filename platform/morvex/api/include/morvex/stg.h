#pragma once
// Storage areas: a place for many small allocations that are freed together.
// Area 0 is "none": allocations from it give NULL and deleting it does
// nothing. Area 1 is the platform heap: its blocks are freed one by one with
// stg_free (or by the call whose contract says so).
// Allocating calls take part in fault injection (morvex/testing.h): an
// injected fault makes them answer 0 / NULL.
#include <cstddef>
#include <cstdint>

extern "C" {

typedef std::uintptr_t stg_area_t;
enum { STG_AREA_NONE = 0, STG_AREA_HEAP = 1 };

// A new, empty area with room for at least `size` bytes before it grows; 0 on failure.
stg_area_t stg_create_area(std::size_t size);
// Memory (aligned for any type) valid until the area is emptied or deleted; NULL
// for area 0 or when out of memory.
void* stg_alloc(stg_area_t area, std::size_t size);
char* stg_area_strdup(stg_area_t area, const char* text);
// Empties the area (flag 1; any flag empties): everything allocated in it
// becomes invalid, the area stays usable. Area 0 and 1: nothing.
void stg_free_area(stg_area_t area, int flag);
// Frees the area and sets *area to 0; *area == 0 (or area NULL) does nothing.
void stg_delete_area(stg_area_t* area);

// Heap blocks (the same as area 1).
void* stg_malloc(std::size_t size);
char* stg_strdup(const char* text);
void stg_free(void* block);   // NULL does nothing

}
