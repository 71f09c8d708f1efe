// nt_find_vb_resource_app_name answering what TVMX_TEST_RESOURCE_APP says:
// unset -> the program's own name, "FAIL" -> result 1, else that text.
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" [[gnu::visibility("default")]] int nt_find_vb_resource_app_name(const char* program, char* buffer,
                                                                           std::size_t size) {
    if (!program || !buffer || size == 0) return 1;
    const char* answer = std::getenv("TVMX_TEST_RESOURCE_APP");
    if (answer && std::strcmp(answer, "FAIL") == 0) return 1;
    std::string name = answer ? answer : program;
    std::size_t n = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), n);
    return 0;
}
