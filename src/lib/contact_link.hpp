#pragma once
// Where the Contact buttons lead: the maker's chat link with a prepared
// message, or the contact section of the maker's page when the build names
// no chat link.

#include <string>
#include <string_view>

namespace mentovo {

// kind "site" is the page's contact section; "call" and any other kind the
// chat link with its prepared message. An empty chat link (a build that
// names no contact person) leads every kind to the page's contact section:
// a chat link without a recipient would leave the user to pick one.
std::string contact_link(std::string_view kind, std::string_view site, std::string_view chat);

}  // namespace mentovo
