#pragma once

#include <cstdint>

#if defined(_WIN32)
#define VANTREL_EXPORT // exported by name and ordinal through Vantrel.def
#else
#define VANTREL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Runs the income and expense analysis dialog modally on the calling (user-interface) thread.
// Returns -1 when the dialog ended with OK, else 0; also 0 when it could not be shown at all.
VANTREL_EXPORT std::int32_t ShowDlg(void);
}
