<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>TIP</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>QDeviceList</name>
    <message>
        <source>Device Online</source>
        <translation>Device Online</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>Device Offline</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>QVexAbout</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>verssion</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>Verssion: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>Release date: </translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>TIP</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> The window automatically closes)</translation>
    </message>
</context>
<context>
    <name>QVexSettingDialog</name>
    <message>
        <source>Failed to read the device parameters</source>
        <translation>Failed to read the device parameters</translation>
    </message>
</context>
<context>
    <name>QVexDHCPDialog</name>
    <message>
        <source>QVexDHCPDialog</source>
        <translation>QVexDHCPDialog</translation>
    </message>
    <message>
        <source>DHCP Set</source>
        <translation>DHCP Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modified DHCP successfully</source>
        <translation>Modified DHCP successfully</translation>
    </message>
    <message>
        <source>Modified DHCP failure</source>
        <translation>Modified DHCP failure</translation>
    </message>
</context>
<context>
    <name>QVexIPAdaptiveDialog</name>
    <message>
        <source>QVexIPAdaptiveDialog</source>
        <translation>QVexIPAdaptiveDialog</translation>
    </message>
    <message>
        <source>IP adaptive Set</source>
        <translation>IP adaptive Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify IP adaptive success</source>
        <translation>Modify IP adaptive success</translation>
    </message>
    <message>
        <source>Modify IP adaptive failure</source>
        <translation>Modify IP adaptive failure</translation>
    </message>
</context>
<context>
    <name>QVexPTZDialog</name>
    <message>
        <source>QVexPTZDialog</source>
        <translation>QVexPTZDialog</translation>
    </message>
    <message>
        <source>PTZ Set</source>
        <translation>PTZ Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set PTZ settings successfully</source>
        <translation>set PTZ settings successfully</translation>
    </message>
    <message>
        <source>Failed to set PTZ settings</source>
        <translation>Failed to set PTZ settings</translation>
    </message>
</context>
<context>
    <name>QVexTipWindowDialog</name>
    <message>
        <source>QVexTipWindowDialog</source>
        <translation>QVexTipWindowDialog</translation>
    </message>
    <message>
        <source>VSearch</source>
        <translation>VSearch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>please select some devices first</translation>
    </message>
</context>
</TS>
