/* Platform settings of the MinGW-w64 cross build: Firebird's own for Windows, which test the
 * compiler's _M_IX86 / _M_AMD64 (MinGW-w64's _mingw.h defines them), with what MinGW differs in. */
#ifndef VANTREL_FBCLIENT_AUTOCONFIG_H
#define VANTREL_FBCLIENT_AUTOCONFIG_H

#include <_mingw.h>

#include "gen/autoconfig_msvc.h"

/* No wire compression: zlib is not part of this build. */
#undef HAVE_ZLIB_H

#endif
