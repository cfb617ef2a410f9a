/*
 * Turns the calls a tracking window makes on its client into lines of text that tests compare as a
 * whole, and fills two small images whose pixel errors add up to a known figure.
 */
#pragma once
// A tracking-window client that records what the window sends, with a
// settable template size.
#include <string>
#include <vector>

#include "windows/TrackingWindow.h"

namespace pvtest {

struct RecordingTrackingClient : TrackingWindow::Client {
  void setMaxError(float v) override { log.push_back("setMaxError " + std::to_string(v)); }
  void setTemplateSize(int v) override { log.push_back("setTemplateSize " + std::to_string(v)); }
  // Answers without logging, so log holds only the calls that tell the client to do something. A
  // test changes size beforehand to see the number arrive in the window.
  int templateSize() override { return size; }
  void setSearchExtension(int v) override { log.push_back("setSearchExtension " + std::to_string(v)); }
  void setPreprocessing(int v) override { log.push_back("setPreprocessing " + std::to_string(v)); }
  void setAdaptivePercent(int v) override { log.push_back("setAdaptivePercent " + std::to_string(v)); }
  void setTemplate() override { log.push_back("setTemplate"); }
  void clearTemplate() override { log.push_back("clearTemplate"); }
  void setAutoSetTemplate(bool on) override {
    log.push_back(on ? "setAutoSetTemplate 1" : "setAutoSetTemplate 0");
  }

  int size = 15;
  std::vector<std::string> log;
};

// The 2 x 2 pair whose error is worked by hand: 18210 / 195075 / 4.
inline void workedErrorPair(PackedImage& templ, PackedImage& current) {
  // Sizing comes first because at() writes into pixels that must already exist. The errors noted
  // below sum to 0 + 10000 + 8160 + 50 = 18210.
  templ.resize(2, 2);
  current.resize(2, 2);
  templ.at(0, 0) = current.at(0, 0) = packPixel(255, 0, 0, 255);  // 0
  templ.at(1, 0) = packPixel(0, 0, 0, 255);
  current.at(1, 0) = packPixel(100, 0, 0, 255);  // 10000
  templ.at(0, 1) = packPixel(0, 0, 0, 255);
  current.at(0, 1) = packPixel(0, 0, 0, 128);  // 127 x 16386 / 255 = 8160
  templ.at(1, 1) = packPixel(10, 0, 0, 128);
  current.at(1, 1) = packPixel(0, 0, 0, 255);  // 100 x 128 / 255 = 50
}

}  // namespace pvtest
