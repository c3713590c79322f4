// Which OpenGL renderers the SDL platform takes for rasterizers that run on
// the processor, and so replaces with SDL's own software renderer: the names
// Mesa and the drivers report, including hardware drivers that mention LLVM.
#include <gtest/gtest.h>

#include "engine/platform/window/sdl_platform.h"

namespace {

TEST(SdlRenderer, SoftwareOpenGlByItsName) {
  const struct {
    const char* Name;
    bool Software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Mesa)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Plat::IsSoftwareOpenGl(c.Name), c.Software) << c.Name;
}

}  // namespace
