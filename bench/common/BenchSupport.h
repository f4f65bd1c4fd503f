#pragma once

// Small pieces the benchmark programs share.

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace detail {
inline QtMessageHandler previousHandler = nullptr;

inline void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace detail

// Leaves out what Qt says at every show on offscreen, and without a runtime folder: noise here.
inline void quietQtNoise()
{
    detail::previousHandler = qInstallMessageHandler(detail::quietHandler);
}

} // namespace bench
