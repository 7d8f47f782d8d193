#pragma once

namespace marl
{

/** The product settings that the editor base shows, taken from the plug-in build's own identity.
    Built outside a plug-in (the library on its own, its tests, a tool), each falls back to the
    product's constant: the library's tests check the version's against the project's. */
struct ProductInfo
{
   #ifdef JucePlugin_Name
    static constexpr const char* productName = JucePlugin_Name;
   #else
    static constexpr const char* productName = "Corvane";
   #endif

   #ifdef JucePlugin_VersionString
    static constexpr const char* productVersion = JucePlugin_VersionString;
   #else
    static constexpr const char* productVersion = "0.1.0";
   #endif

   #ifdef JucePlugin_Manufacturer
    static constexpr const char* makerName = JucePlugin_Manufacturer;
   #else
    static constexpr const char* makerName = "Mirrowen Audio";
   #endif

   #ifdef JucePlugin_ManufacturerWebsite
    static constexpr const char* makerWebAddress = JucePlugin_ManufacturerWebsite;
   #else
    static constexpr const char* makerWebAddress = "https://mirrowen.audio";
   #endif
};

} // namespace marl
