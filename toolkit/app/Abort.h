#pragma once

#include <exception>

namespace toolkit {

// Ends the current action without any message, once the user has been told what is wrong.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void abortSilently() { throw Abort(); }

} // namespace toolkit
