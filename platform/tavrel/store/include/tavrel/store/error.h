#pragma once
// The one error type of the tracker store: a description meant for a person
// (it becomes the description of an automation error, or a tool's message).
#include <stdexcept>
#include <string>

namespace tavrel {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& description) : std::runtime_error(description) {}
};

// The record asked for by type and display name is not in the database (it
// was never made, or it was deleted); the type itself is known.
class RecordNotFound : public StoreError {
public:
    using StoreError::StoreError;
};

}  // namespace tavrel
