/*
 * Checks which addresses the window may open and which count as the app's own origin. The two
 * questions differ: the filter also lets through asset addresses, object URLs and, in development
 * mode, the development server, while isAppOrigin accepts none of these. Both take the set of
 * origin forms the shell really serves, so a shell with only the custom scheme narrows both
 * answers.
 */
#include <gtest/gtest.h>

#include "navigation.h"
#include "origins.h"

namespace sarn::host {
namespace {

// Carries both expected answers, so each address is tried against a release filter and a
// development filter.
struct NavCase {
  const char* url;
  bool allowed;
  bool allowedInDev;
};

TEST(NavigationFilter, AllowsOnlyTheInterfaceOrigins) {
  const NavCase cases[] = {
      // The app origin in its three forms, and the asset origin.
      {"sarn://localhost/index.html", true, true},
      {"sarn://localhost/", true, true},
      {"SARN://LOCALHOST/index.html#/time", true, true},
      {"http://sarn.localhost/index.html", true, true},
      {"https://sarn.localhost/assets/app.js?x=1", true, true},
      {"asset://localhost/picture.png", true, true},
      {"http://asset.localhost/picture.png", true, true},
      {"https://asset.localhost/picture.png", true, true},
      // Object URLs of the app origin (backup downloads).
      {"blob:sarn://localhost/6d0f7c0e-8d07-4d6b-9f5e-2b1f0a3c4d5e", true, true},
      {"blob:http://sarn.localhost/6d0f7c0e", true, true},
      {"blob:https://sarn.localhost/6d0f7c0e", true, true},
      // Remote sites and look-alikes.
      {"https://example.com/", false, false},
      {"http://sarn.localhost.example.com/", false, false},
      {"http://sarn.localhost@example.com/", false, false},
      {"http://example.com@sarn.localhost/", false, false},
      {"sarn://localhost.evil/index.html", false, false},
      {"sarn://evil/index.html", false, false},
      {"http://sarn.localhost:8080/", false, false},
      {"sarn://localhost:1/index.html", false, false},
      {"ftp://sarn.localhost/", false, false},
      {"blob:https://example.com/6d0f7c0e", false, false},
      {"blob:sarn://localhost.evil/1", false, false},
      {"blob:sarn://localhost", false, false},
      {"blob:null/6d0f7c0e", false, false},
      // Local documents of other kinds.
      {"file:///etc/passwd", false, false},
      {"data:text/html,<h1>hi</h1>", false, false},
      {"about:blank", false, false},
      {"javascript:alert(1)", false, false},
      {"", false, false},
      {"sarn://localhost/ index.html", false, false},
      // Other local hosts; the development server only in development mode.
      {"http://localhost/", false, false},
      {"http://127.0.0.1:5173/", false, false},
      {"http://other.localhost/", false, false},
      {"http://localhost:5173/", false, true},
      {"http://localhost:5173/src/main.ts", false, true},
      {"blob:http://localhost:5173/6d0f7c0e", false, true},
      {"https://localhost:5173/", false, false},
      {"http://localhost:5174/", false, false},
  };
  const NavigationFilter release{false};
  // Development mode adds exactly one origin, http on localhost port 5173, along with its object
  // URLs; https or port 5174 stays refused.
  const NavigationFilter dev{true};
  for (const auto& c : cases) {
    EXPECT_EQ(release.allows(c.url), c.allowed) << c.url;
    EXPECT_EQ(dev.allows(c.url), c.allowedInDev) << "dev " << c.url;
  }
}

TEST(AppOrigin, ExcludesAssetAndBlobAddresses) {
  EXPECT_TRUE(isAppOrigin("sarn://localhost/index.html"));
  EXPECT_TRUE(isAppOrigin("http://sarn.localhost/"));
  EXPECT_TRUE(isAppOrigin("https://sarn.localhost/"));
  // The navigation filter allows this address, but a page there is not the app itself.
  EXPECT_FALSE(isAppOrigin("asset://localhost/index.html"));
  EXPECT_FALSE(isAppOrigin("http://asset.localhost/"));
  EXPECT_FALSE(isAppOrigin("blob:sarn://localhost/1"));
  EXPECT_FALSE(isAppOrigin("http://localhost:5173/"));
  // The host ends at the backslash, so it is sarn.localhost, and "@evil.com" falls into the path.
  EXPECT_TRUE(isAppOrigin("http://sarn.localhost\\@evil.com/"))
      << "a backslash ends the authority as in a browser";
}

TEST(AppOrigin, ShellsServingOnlyTheCustomSchemeRefuseTheWebForms) {
  // Nothing of ours answers at sarn.localhost under such a shell, and any
  // local server could: neither the filter nor the caller check may trust it.
  const OriginForms customOnly{false};
  // The first argument keeps development mode off, so the forms alone decide the rows below.
  const NavigationFilter filter{false, customOnly};
  struct Case { const char* url; bool allowed; };
  const Case cases[] = {
      {"sarn://localhost/index.html", true},
      {"blob:sarn://localhost/6d0f7c0e", true},
      {"http://sarn.localhost/index.html", false},
      {"https://sarn.localhost/", false},
      {"blob:http://sarn.localhost/6d0f7c0e", false},
      {"blob:https://sarn.localhost/6d0f7c0e", false},
      {"http://asset.localhost/picture.png", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter.allows(c.url), c.allowed) << c.url;
    // One table serves both checks. Rows starting with 'b' are blob addresses, which isAppOrigin
    // refuses even where the filter allows them, so they are left out. Of the rest, only the one
    // starting with 's' uses the custom scheme and is expected to pass.
    if (c.url[0] != 'b') EXPECT_EQ(isAppOrigin(c.url, customOnly), c.allowed && c.url[0] == 's') << c.url;
  }
}

}  // namespace
}  // namespace sarn::host
