#pragma once

#include <QString>

#include <memory>
#include <vector>

class FbConnection;
class QSqlDriver;
class QSqlQuery;

namespace Firebird {
class ITransaction;
} // namespace Firebird

struct GDS_QUAD_t;

// What the elements of one ARRAY column are and where they lie in a slice of the whole array, as
// the system tables describe the column; and reading that slice. Making values of the elements is
// left to the result.
class FbArray
{
public:
    enum class Element { Short, Long, Int64, Float, Double, Date, Time, Timestamp, Boolean, Char, VarChar };

    // The array column field of table or view relation, both names as stored. nullptr with *error
    // set when it is not found or its elements are of a type we do not read.
    static std::unique_ptr<FbArray> describe(const QSqlDriver* driver, const QString& relation,
                                             const QString& field, QString* error);

    Element element() const { return m_element; }
    int scale() const { return m_scale; }           // of Short, Long and Int64: NUMERIC and DECIMAL
    int charset() const { return m_charset; }       // of Char and VarChar
    int charLength() const { return m_charLength; } // of Char: characters an element holds
    unsigned elementLength() const { return m_elementLength; }
    // Elements in each dimension, the last one varying fastest in a slice.
    const std::vector<int>& extents() const { return m_extents; }

    // Reads the whole array behind id, in the transaction its row was read in, into *slice (zeros
    // where the server sends nothing). False with c->status() set on failure.
    bool read(FbConnection* c, Firebird::ITransaction* transaction, const GDS_QUAD_t& id,
              std::vector<unsigned char>* slice) const;

private:
    FbArray() = default;
    bool setElement(int type, int length, int charLength, unsigned char* asked);
    bool readBounds(QSqlQuery& q, const QString& column, const QString& domain, int dimensions,
                    std::vector<std::pair<int, int>>* bounds, QString* error);
    void buildSdl(const QString& relation, const QString& field, unsigned char blrType, unsigned length,
                  const std::vector<std::pair<int, int>>& bounds);

    Element m_element = Element::Long;
    int m_scale = 0;
    int m_charset = 0;
    int m_charLength = 0;
    unsigned m_elementLength = 0;
    unsigned m_sliceLength = 0;
    std::vector<int> m_extents;
    std::vector<unsigned char> m_sdl; // the slice description the server reads
};
