#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>

namespace lingwin {

// Reads the version data compiled into the program's files: of the running
// program, of an engine component by its class name, or of a program file
// on disk. Strings are looked up as "\StringFileInfo\<language><code page>\<key>".
class CFileVersionInfo {
public:
    static constexpr std::uint32_t kSignature = 0xFEEF04BD;

    // The running program (empty name) or one of the engine's components.
    bool Create(const QString& module = {});
    // A program file; false when it carries no version data.
    bool CreateFromFile(const QString& path);

    // Parses a version block (see lingwin/VersionResource.h).
    bool Parse(const QByteArray& block);

    std::uint32_t Signature() const { return m_nSignature; }
    std::uint32_t FileVersionMS() const { return m_nFileVersionMS; }
    std::uint32_t FileVersionLS() const { return m_nFileVersionLS; }
    std::uint16_t Language() const { return m_nLanguage; }
    std::uint16_t CodePage() const { return m_nCodePage; }

    // The string `name` of the block's string table; empty when missing.
    QString QueryValue(const QString& name) const;

private:
    void Reset();

    std::uint32_t m_nSignature = 0;
    std::uint32_t m_nFileVersionMS = 0;
    std::uint32_t m_nFileVersionLS = 0;
    std::uint16_t m_nLanguage = 0;
    std::uint16_t m_nCodePage = 1252; // until a translation entry is read
    bool m_bLoaded = false;
    QMap<QString, QString> m_strings; // full path -> value
};

} // namespace lingwin
