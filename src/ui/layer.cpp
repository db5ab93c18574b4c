// Anchor of the layer library, so it links while the layer is still empty.
namespace jev {
void ui_layer_anchor() {}
}  // namespace jev
