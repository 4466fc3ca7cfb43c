#pragma once

#include <optional>

#include <QString>

// Secrets kept in the settings file (server and service passwords) are
// stored encrypted with AES-256-GCM under a key that lives in a per-user key
// file (mode 0600): "$XDG_CONFIG_HOME/vantrel/settings.key", or the file
// named by VANTREL_KEY_FILE. The stored text starts with SecretBox::Marker.
namespace SecretBox {

inline const QString Marker = QStringLiteral("enc1:");

bool isProtected(const QString &stored);

// The stored form of 'plain'; empty stays empty. Creates the key file when
// missing (exclusively: processes starting together end up with one key).
// Returns nothing when no key could be made or read; a key file that exists
// but cannot be used is never replaced (keyProblem() then says why).
std::optional<QString> protect(const QString &plain);

// The plain text of a protected value; nothing when the key is missing or
// the value was changed.
std::optional<QString> unprotect(const QString &stored);

QString keyFilePath();

// For the operator: why an existing key file cannot be used, and what to do;
// empty when the key file is usable or missing.
QString keyProblem();

} // namespace SecretBox
