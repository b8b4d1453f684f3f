<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>版本: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>发布日期: </translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> 窗口将自动关闭)</translation>
    </message>
</context>
<context>
    <name>VexSeachToolClass</name>
    <message>
        <source>VexSeachTool</source>
        <translation>搜索工具</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>设置IP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>恢复出厂</translation>
    </message>
    <message>
        <source>Video Set</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>维护</translation>
    </message>
    <message>
        <source>List</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>用户:</translation>
    </message>
    <message>
        <source>Code:</source>
        <translation>密码:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>All:</source>
        <translation>共:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>台设备</translation>
    </message>
    <message>
        <source>Gap:</source>
        <translation>间隔:</translation>
    </message>
    <message>
        <source>5s</source>
        <translation>5秒</translation>
    </message>
    <message>
        <source>10s</source>
        <translation>10秒</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>自动搜索</translation>
    </message>
    <message>
        <source>SelRev</source>
        <translation>反选</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>Mask：</source>
        <translation>掩码：</translation>
    </message>
    <message>
        <source>Gateway：</source>
        <translation>网关：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>LT</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>RT</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>LB</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>RB</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>设备类型:</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>设备名称:</translation>
    </message>
    <message>
        <source>HF Detect:</source>
        <translation>人形检测:</translation>
    </message>
    <message>
        <source>HDetect:</source>
        <translation>人脸检测:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>摄像机</translation>
    </message>
    <message>
        <source>Recorders</source>
        <translation>录像机</translation>
    </message>
    <message>
        <source>ONVIF devices</source>
        <translation>ONVIF设备</translation>
    </message>
</context>
<context>
    <name>VexSeachTool</name>
    <message>
        <source>Telmaro Search Tool </source>
        <translation>Telmaro 搜索工具 </translation>
    </message>
    <message>
        <source>Pemora high-tech amber sky series configuration tools </source>
        <translation>Pemora 高科琥珀天空系列配置工具 </translation>
    </message>
    <message>
        <source>Search Tool </source>
        <translation>搜索工具 </translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>设置DHCP</translation>
    </message>
    <message>
        <source>Set Ip Adaptive</source>
        <translation>设置IP自适应</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>设置音频</translation>
    </message>
    <message>
        <source>Sync Time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>设置用户</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>设置补光灯</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>PTZ Customization</source>
        <translation>云台定制</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>LeftTop</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>LeftBottom</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>RightTop</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>RightBottom</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Determine system shutdown?</source>
        <translation>确定关闭系统吗?</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>NVR does not support this function</source>
        <translation>NVR不支持此功能</translation>
    </message>
    <message>
        <source>ONVIF does not support this function</source>
        <translation>ONVIF不支持此功能</translation>
    </message>
    <message>
        <source>Modify the language successfully, restart the program to take effect, whether to restart immediately?</source>
        <translation>修改语言成功，重启程序后生效，是否立即重启？</translation>
    </message>
    <message>
        <source>A new device is found</source>
        <translation>发现新设备</translation>
    </message>
</context>
</TS>
