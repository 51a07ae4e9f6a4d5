/*
 * Shows a model texture as a sprite at position, with a hit rectangle exactly the texture's size.
 */
#include "launcher/UIImage.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

void UIImage::setup(LauncherModel& model, sf::Vector2f position, const std::string& textureName)
{
    sf::Texture& texture = model.getTexture(textureName);
    place(position, sf::Vector2f(texture.getSize()));
    sprite = sf::Sprite(texture);
    sprite.setPosition(position);
}

} // namespace CorvaneLauncher
