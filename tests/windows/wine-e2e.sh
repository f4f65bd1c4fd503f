# Sourced by the Windows end-to-end scripts once they have set BUILD, SRC, OUT, WINEDIR and HOST:
# the end-to-end library, on the Wine session's screen, with the Windows platform as at a site.
. "$SRC/tests/e2e/lib.sh"
e2e_init
BUILD=$(cd "$BUILD" && pwd) WINEDIR=$(cd "$WINEDIR" && pwd)
export DISPLAY
DISPLAY=$(cat "$WINEDIR/display")
unset QT_QPA_PLATFORM VANTREL_QPA_PLATFORM
E2E_TIMEOUT=${E2E_TIMEOUT:-60}
