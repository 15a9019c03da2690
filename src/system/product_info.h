// The product's own identity, sent to the maker's services and shown in captions.
#pragma once

namespace krv {

inline constexpr char kProgramVersion[] = "4.0.0";
inline constexpr char kEditionCode[] = "vuzuru";

inline constexpr char kCaptionKorvan[] = "Korvan";
inline constexpr char kCaptionProduct[] = "Korvan·Tesmo";

}  // namespace krv
