// The route page that morvika-cli map writes and the map window shows.
#include "map/map_page.h"

#include <gtest/gtest.h>

namespace
{

// A TileUrl reaches the script only as a JSON string: quotes, a line break
// and an end of the script element stay inside it.
TEST(MapPage, PageWritesTheSettingsAsScriptStrings)
{
    const struct {
        QString tileUrl;
        const char *script;
    } cases[] = {
        {QStringLiteral("http://t.example/</script>{z}/{x}/{y}\""),
         "const tileUrl = \"http://t.example/<\\/script>{z}/{x}/{y}\\\"\";"},
        {QStringLiteral("x';alert(1);//\n</SCRIPT><script>alert(2)</script>"),
         "const tileUrl = \"x';alert(1);//\\n<\\/SCRIPT><script>alert(2)<\\/script>\";"},
    };
    for (const auto &c : cases) {
        const QByteArray html = MapPage::html({49.5, 16.25}, c.tileUrl);
        EXPECT_TRUE(html.contains(c.script)) << c.script;
        // Two script elements, Leaflet's and the route's, and no third end.
        EXPECT_EQ(html.toLower().count("</script"), 2) << c.script;
    }
    const QByteArray html =
        MapPage::html({49.5, 16.25}, QStringLiteral("http://t.example/</script>{z}/{x}/{y}\""));
    EXPECT_TRUE(html.contains("const attribution = \"t.example\";"));
    EXPECT_TRUE(html.contains("const route = [49.5,16.25];"));
    EXPECT_TRUE(html.contains("L.control.scale"));
    EXPECT_TRUE(html.contains("L.polyline"));
}

TEST(MapPage, StandalonePageHoldsLeaflet)
{
    const QByteArray html = MapPage::html({49.5, 16.25, 49.6, 16.3},
                                          QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    EXPECT_FALSE(html.contains("src=\"/leaflet"));
    EXPECT_FALSE(html.contains("href=\"/leaflet"));
    EXPECT_TRUE(html.contains(MapPage::leafletFile(QStringLiteral("leaflet.css"))));
    EXPECT_TRUE(html.contains("OpenStreetMap</a> contributors"));
    EXPECT_TRUE(html.contains("const route = [49.5,16.25,49.6,16.3];"));
}

} // namespace
