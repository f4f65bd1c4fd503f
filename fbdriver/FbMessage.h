#pragma once

// Reading and writing the values of a message buffer (a row, the parameters) as the client
// library lays them out: native byte order, no alignment promised to us.

#include <QDate>
#include <QTime>

#include <firebird/Interface.h>

#include <cstring>

namespace fbmessage {

template <typename T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

inline bool isTextType(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

inline bool isIntegerType(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// ISC_DATE counts days from 1858-11-17, whose Julian day number is 2400001.
constexpr qint64 kJulianDayOfIscEpoch = 2400001;

inline ISC_DATE encodeDate(const QDate& d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfIscEpoch);
}

inline QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kJulianDayOfIscEpoch);
}

// ISC_TIME counts tenths of milliseconds.
inline ISC_TIME encodeTime(const QTime& t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

inline QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

} // namespace fbmessage
