/*
 * Builds the same message twice, as a UTF-8 std::string for what() and as a QString for message().
 */
#include "cards/conversionerror.h"

namespace cards {

namespace {

QString invalidIntegerMessage(const QString &text)
{
    return QStringLiteral("''") + text + QStringLiteral("'' is not a valid integer value");
}

} // namespace

ConversionError::ConversionError(const QString &text)
    : std::runtime_error(invalidIntegerMessage(text).toStdString())
    , m_message(invalidIntegerMessage(text))
{
}

} // namespace cards
