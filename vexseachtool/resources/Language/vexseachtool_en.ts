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
<context>
    <name>QVexP2PCodeDialog</name>
    <message>
        <source>QVexP2PCodeDialog</source>
        <translation>QVexP2PCodeDialog</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>P2PID:</source>
        <translation>P2PID:</translation>
    </message>
    <message>
        <source>QR Code:</source>
        <translation>QR Code:</translation>
    </message>
</context>
<context>
    <name>QVexDebugDialog</name>
    <message>
        <source>QVexDebugDialog</source>
        <translation>QVexDebugDialog</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>VXP</source>
        <translation>VXP</translation>
    </message>
    <message>
        <source>Shell</source>
        <translation>Shell</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>return key:</source>
        <translation>return key:</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>QVexAlarmTestDialog</name>
    <message>
        <source>QVexAlarmTestDialog</source>
        <translation>QVexAlarmTestDialog</translation>
    </message>
    <message>
        <source>Alarm test</source>
        <translation>Alarm test</translation>
    </message>
    <message>
        <source>Alarm type:</source>
        <translation>Alarm type:</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>Vgline</source>
        <translation>Vgline</translation>
    </message>
    <message>
        <source>Vgrect</source>
        <translation>Vgrect</translation>
    </message>
    <message>
        <source>Human</source>
        <translation>Human</translation>
    </message>
    <message>
        <source>Video loss</source>
        <translation>Video loss</translation>
    </message>
    <message>
        <source>Video mask</source>
        <translation>Video mask</translation>
    </message>
    <message>
        <source>Disk error</source>
        <translation>Disk error</translation>
    </message>
    <message>
        <source>Cable disc</source>
        <translation>Cable disc</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP conflict</translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>Simulate</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Alarm simulation sent</source>
        <translation>Alarm simulation sent</translation>
    </message>
    <message>
        <source>Alarm simulation failed</source>
        <translation>Alarm simulation failed</translation>
    </message>
</context>
</TS>
