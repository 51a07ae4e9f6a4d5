/*
 * Runs the launcher. runLauncher checks for a display, probes Vulkan, opens the window through
 * init, probes OpenGL formats on its context and hands both tables to the model before the loop.
 * Each frame, run handles events, draws and calls update. update shows a newly added result, takes
 * the hardware summary once the background task finishes and moves queued pop-ups into popUps.
 */
#include "launcher/LauncherApp.h"

#include "launcher/DisplayCheck.h"
#include "launcher/LauncherLog.h"
#include "launcher/TextureCompressionProbes.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Mouse.hpp>
#include <chrono>

namespace CorvaneLauncher
{

LauncherApp::LauncherApp(unsigned windowWidth, unsigned windowHeight, std::string windowTitle)
    : width(windowWidth), height(windowHeight), title(std::move(windowTitle))
{
}

LauncherApp::~LauncherApp()
{
    // The task writes hardwareSummary and hardwareReady through this, so the object waits for it
    // before its members are destroyed.
    if (hardwareTask.valid())
        hardwareTask.wait();
}

bool LauncherApp::init(bool vulkanIsAvailable)
{
    popUps.clear();
    hardwareTask = std::async(std::launch::async, [this] {
        HWInfo info;
        hardwareSummary = info.getSummary();
        hardwareReady = true;
    });
    vulkanAvailable = vulkanIsAvailable;

    // Asks for no depth or stencil bits, 4x antialiasing and an OpenGL 4.5 context.
    sf::ContextSettings context(0, 0, 4, 4, 5);
    window.create(sf::VideoMode(width, height, 32), title, sf::Style::Titlebar | sf::Style::Close, context);
    // SFML 2.5's X11 back end centres the window's height on the screen's width, which puts the lower
    // rows (and the Start buttons) off a 1920x1080 screen: the window is placed here instead.
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    window.setPosition(windowPosition({desktop.width, desktop.height}, {width, height}));
    window.setVerticalSyncEnabled(true);

    const bool texturesLoaded = model.loadTextures();
    // Both are loaded before the check, so a missing picture does not stop the fonts from loading.
    const bool fontsLoaded = model.loadFonts();
    if (!texturesLoaded || !fontsLoaded)
        return false;
    model.setPopUpHandler([this](const std::string& message) { queuePopUp(makePopUp(message, model)); });

    mainPanel.build(model);
    testsPanel.build(model, vulkanAvailable);
    resultsPanel.build(model);
    aboutPanel.build(model);
    hardwareInfoPanel.build(model);
    menuPanel.build(model, testsPanel, resultsPanel, aboutPanel, hardwareInfoPanel, window);
    mainPanel.subPanels.push_back(&menuPanel);
    menuPanel.selectChild(0);
    // All menu buttons are released first so that only the tests button shows as selected.
    releaseButtons(menuPanel.menuButtons);
    menuPanel.testsButton.latch();
    return true;
}

void LauncherApp::run()
{
    while (window.isOpen())
    {
        sf::Event event;
        while (window.pollEvent(event))
            handleEvent(event);
        window.clear(sf::Color(0, 0, 0, 255));
        mainPanel.draw(window);
        window.display();
        update();
    }
}

void LauncherApp::handleEvent(const sf::Event& event)
{
    switch (event.type)
    {
    case sf::Event::Closed:
        window.close();
        break;
    case sf::Event::Resized:
        // The window's size is fixed: any resize is undone.
        window.setSize({width, height});
        break;
    case sf::Event::MouseButtonReleased:
        if (event.mouseButton.button == sf::Mouse::Left)
            mainPanel.onClick(sf::Vector2f(sf::Mouse::getPosition(window)));
        break;
    case sf::Event::MouseMoved:
        mainPanel.onMouseMove(sf::Vector2f(sf::Mouse::getPosition(window)));
        break;
    default:
        break;
    }
}

void LauncherApp::update()
{
    if (model.newResult)
        showNewestResult();
    // wait_for blocks a frame for at most 1 ms, and clearing hardwareReady makes the summary go to
    // the panel only once.
    if (hardwareTask.valid() && hardwareTask.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready &&
        hardwareReady)
    {
        hardwareReady = false;
        hardwareInfoPanel.setSummary(hardwareSummary);
    }
    std::vector<UIPopUp>& queue = popUpQueue();
    while (!queue.empty())
    {
        // Pop-ups are taken from the back, so those queued in one frame show newest first.
        UIPopUp popUp = queue.back();
        queue.pop_back();
        popUps.push_back(popUp);
        mainPanel.showPopUp(popUps.back());
    }
}

void LauncherApp::showNewestResult()
{
    // The flag is cleared before the empty check, so an empty history does not retry every frame.
    model.newResult = false;
    if (model.getHistory().empty())
        return;
    menuPanel.selectChild(1);
    releaseButtons(menuPanel.menuButtons);
    menuPanel.resultsButton.latch();
    // The history is ordered by modification time first, so its last key is the newest result.
    const std::string path = std::prev(model.getHistory().end())->first.path;
    if (const ResultEntry* entry = model.findResult(path))
        resultsPanel.showResult(*entry, true);
}

sf::Vector2i windowPosition(sf::Vector2u desktop, sf::Vector2u window)
{
    const auto centred = [](unsigned space, unsigned size) {
        // For example, a 1920 x 1080 desktop and a 1400 x 900 window give (260, 90); a 1280-wide
        // desktop gives x 0.
        return space > size ? static_cast<int>((space - size) / 2) : 0;
    };
    return {centred(desktop.x, window.x), centred(desktop.y, window.y)};
}

int runLauncher()
{
    if (const std::string reason = missingDisplayReason(); !reason.empty())
    {
        logMessage(reason, true);
        return 1;
    }
    LauncherApp app(1400, 900, "Corvane Launcher");
    const VulkanProbe vulkan = probeVulkan();
    const bool initialised = app.init(vulkan.deviceFound);
    std::set<std::string> openGL;
    // Reading OpenGL formats needs the window's context made current.
    if (app.window.isOpen() && app.window.setActive(true))
        openGL = probeOpenGLFormats();
    const auto table = buildFormatTable(openGL, vulkan.formats);
    if (!initialised)
    {
        logMessage("The launcher's pictures or fonts could not be loaded.", true);
        return 0;
    }
    app.model.setSupportedFormats(table);
    // A copy is made because the lists are taken with operator[], which the const table does not
    // offer.
    auto tableCopy = table;
    app.model.setOpenGLOnlyFormats(subtractFormats(tableCopy["OpenGL"], tableCopy["Vulkan"]));
    app.testsPanel.refreshTextureCompressions();
    app.run();
    return 0;
}

} // namespace CorvaneLauncher
