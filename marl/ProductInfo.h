#pragma once

namespace marl
{

/** The product settings that the editor base shows, taken from the plug-in build's own identity. */
struct ProductInfo
{
   #ifdef JucePlugin_Name
    static constexpr const char* productName = JucePlugin_Name;
   #else
    static constexpr const char* productName = "Corvane";
   #endif

    // The build's version, from the project's own: there is no second copy of it to fall out of step.
    static constexpr const char* productVersion = JucePlugin_VersionString;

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
