#pragma once

// Names and numbers the application shows or stores.
namespace appinfo
{
// What the framework knows the application by.
inline constexpr const char* kApplicationName = "Orvel Sampler";
inline constexpr const char* kApplicationVersion = "2.7.0";

// The product's own name: window titles, message boxes, the settings folder.
inline constexpr const char* kProductName = "Orvel Sampler Editor";
// The version the about box shows and the update check compares.
inline constexpr const char* kEditorVersion = "2.10.3";
// The instrument file format version the engine writes.
inline constexpr int kEngineVersion = 21003;

inline constexpr unsigned int kBackgroundColour = 0xFFD3D3D3;
} // namespace appinfo
