// The error of a strict text-to-integer conversion. Handlers let it run up to
// the window's event wrapper, which shows its message in the error box.
#ifndef CARDS_CONVERSIONERROR_H
#define CARDS_CONVERSIONERROR_H

#include <QString>

#include <stdexcept>

namespace cards {

class ConversionError : public std::runtime_error
{
public:
    // The message names the offending text: "''<text>'' is not a valid integer value".
    explicit ConversionError(const QString &text);

    // The message as shown to the user.
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace cards

#endif
