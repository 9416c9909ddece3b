#pragma once
// Vaults for the billing tests: a client, two projects and a seller who can
// issue invoices.
#include "../time/time_fixtures.h"

namespace sarn::billingtest {

using namespace sarn::timetest;

inline Json billable(Json entry) {
  entry["billable"] = true;
  return entry;
}

inline Json client() {
  return stamped(Json::object({{"id", "org:acme"}, {"type", "org"}, {"slug", "acme"}, {"title", "Acme d.o.o."},
                               {"folder", "folder:wiki-orgs"}, {"handle", "acme"},
                               {"addresses", Json::array({{{"value", "Main street 1, Ljubljana"}}})}}));
}

// Acme bills 60 € an hour for its client.
inline Json acme() {
  Json p = project("acme", 6000, "Acme website");
  p["client"] = "org:acme";
  return p;
}

// A vault whose settings hold the seller's name and address, as issuing needs.
class Seller : public Vault {
 public:
  Seller(std::initializer_list<Json> records) : Vault(records) {
    run("settings.set", args({{"path", "business.name"}, {"value", "Ana Novak s.p."}}));
    run("settings.set", args({{"path", "business.address"}, {"value", "Trg 2\n1000 Ljubljana"}}));
  }
};

inline Json rounding(Json interval, const char* direction = "up", const char* scope = "entry", int minimum = 0) {
  return args({{"interval", std::move(interval)}, {"direction", direction}, {"scope", scope}, {"minimum", minimum}});
}

inline Json onProject(Json a, const std::string& project) {
  a["project"] = project;
  return a;
}

}  // namespace sarn::billingtest
