#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Literal IP addresses in host names, read without the network library.
namespace lingwin {

// "a.b.c.d" with four decimal parts of at most 255 (the form addresses take
// once parsed as a URL host).
std::optional<std::uint32_t> ParseIPv4(const QString& text);
// The eight groups of an IPv6 address, "::" and a trailing dotted IPv4 part
// included; no brackets, no zone suffix.
std::optional<std::array<std::uint16_t, 8>> ParseIPv6(const QString& text);

// Whether a host name stays inside this machine or its local network: a
// loopback name or address, a name without dots, a private, link-local or
// unique-local address.
bool IsLocalNetworkHost(const QString& host);

} // namespace lingwin
