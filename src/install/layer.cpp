// Anchor of the layer library, so it links while the layer is still empty.
namespace jev {
void install_layer_anchor() {}
}  // namespace jev
