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
</TS>
