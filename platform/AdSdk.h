#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tess {

/// An ad request; the default one asks for nothing in particular.
struct AdRequest {
  std::vector<std::string> keywords;
  static AdRequest defaultRequest() { return {}; }
};

/// One full-screen advertisement.
class Interstitial {
 public:
  virtual ~Interstitial() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

/// The interstitial-advertising SDK. The identifiers are settings, never built into the code.
class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual void initialize(const std::string& applicationId) = 0;
  virtual std::unique_ptr<Interstitial> createInterstitial(const std::string& adUnitId) = 0;
};

}  // namespace tess
